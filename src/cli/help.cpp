// kvf help: the overview and one page per topic, in the words of the program.
#include <cstdio>
#include <string>

#include "cli/command.h"

namespace kvf::cli {
namespace {

// One help page: `name` is matched exactly, case included, against the word after "kvf help" or
// against the command name that main passes when "--help" or "-h" follows a command; `text` is
// printed unchanged.
struct TTopic {
  // A lower-case command word such as "order". It must equal the command name dispatched in main's
  // Run, otherwise "kvf order --help" finds no page and ends with exit code 2.
  const char* name;
  // The whole page is one literal built from adjacent strings. Every line ends with "\n",
  // including the last, because fputs adds no newline of its own.
  const char* text;
};

// Printed by "kvf", "kvf --help", "kvf -h" and a bare "kvf help". The streams and exit codes it
// promises are the ones main's Run produces: usage errors give 2, and a failed operation or any
// error shown on the console gives 1. It also states the catalog rule: --catalog, else --config,
// else the default configuration. kvf order materials relies on that rule when it goes on without
// a catalog. The topic list near its end names the same eleven words as kTopics, so a page added
// there belongs in that list too.
constexpr const char* kOverview =
    "kvf — командная строка Korvane ФУРНИТУРА\n"
    "\n"
    "Команды:\n"
    "  kvf config list | add | remove | default   конфигурации (папки каталога, сервера, отчетов)\n"
    "  kvf catalog build | export | import | check | diff | impact\n"
    "                                              каталог фурнитуры: из CSV, в CSV, из Paradox, проверка;\n"
    "                                              что изменит новый каталог\n"
    "  kvf calc ЗАПРОС.json                        расчет фурнитуры новых позиций, заказ в JSON\n"
    "  kvf explain ЗАПРОС.json                     почему так: списки комплектов и подбор артикулов\n"
    "  kvf order dump | from-json | recalc | reprice | resize | materials   файлы заказов (.kfo370)\n"
    "  kvf selection dump | from-json | materials | refresh | add файлы выборок (.kfs370)\n"
    "  kvf sketch ЗАКАЗ.kfo370 ПОЗИЦИЯ --png | --svg ФАЙЛ          эскиз позиции\n"
    "  kvf registry list | add | open | refresh | delete | archive | clear | migrate   реестр заказов\n"
    "  kvf export tbm | vorne | xml ДОКУМЕНТ       заявки дистрибьюторам (текст, XML, FTP)\n"
    "  kvf settings list | get | set               настройки (KVFurniture.ini и Registry)\n"
    "  kvf report list | pdf | group | eval        отчеты по шаблонам в PDF, выражения шаблонов\n"
    "\n"
    "Справка по теме: kvf help ТЕМА (или kvf КОМАНДА --help). Темы: config, catalog, calc, explain, order,\n"
    "selection, sketch, registry, export, settings, report.\n"
    "Описание запроса расчета с примерами: docs/calc-request.md, примеры в data/requests/.\n"
    "\n"
    "Каталог: --catalog ПАПКА (папка с kvfcatalog.sqlite) или --config ИМЯ (без обоих — конфигурация\n"
    "по умолчанию). Конфигурации хранятся в $XDG_CONFIG_HOME/korvane/registry.json.\n"
    "Результаты — в стандартный вывод, сообщения — в стандартный поток ошибок.\n"
    "Код выхода: 0 — успешно, 1 — операция не выполнена, 2 — ошибка в командной строке.\n";

// Reached only through HelpTopic, which searches in array order, so a name entered twice would
// show only its first page. Each page starts with its command's usage lines and then the rules
// that command keeps. When a command's options or exit codes change, its page must change too. For
// example, the order page's resize paragraph describes Resize in order_command: X and Y follow B,
// and a refusal leaves the position unchanged with code 1. The registry page's delete default is
// the MoveToRecycled setting that RunRegistry reads.
const TTopic kTopics[] = {
    {"config",
     "kvf config list\n"
     "kvf config add ИМЯ --catalog ПАПКА --server ПАПКА --report ПАПКА [--temp ПАПКА]\n"
     "               [--registry postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА] [--default] [--force]\n"
     "kvf config remove ИМЯ\n"
     "kvf config default ИМЯ\n"
     "\n"
     "Конфигурация называет папку каталога, папку сервера (в ней Orders, Selection, Registry, Export, ...)\n"
     "и папку отчетов. Первая добавленная конфигурация становится конфигурацией по умолчанию.\n"
     "Имена различаются с учетом регистра: Demo и DEMO — две конфигурации.\n"
     "Реестр заказов — файл в папке Registry сервера или, с --registry, база PostgreSQL (любой адрес\n"
     "libpq; пароль берется из ~/.pgpass или PGPASSWORD и в конфигурации не хранится).\n"},
    {"catalog",
     "kvf catalog build CSV-ПАПКА ПАПКА-КАТАЛОГА   каталог из CSV-файлов (Catalog.csv, FrnSet.csv, ...)\n"
     "kvf catalog export ПАПКА-КАТАЛОГА CSV-ПАПКА  каталог в CSV для правки в таблице\n"
     "kvf catalog import ПАПКА-PARADOX ПАПКА-КАТАЛОГА [--partial]\n"
     "                                          таблицы Paradox производителя; без --partial каталог\n"
     "                                          заменяется только когда прочитаны все таблицы\n"
     "kvf catalog check ПАПКА-КАТАЛОГА [--strict] ссылки на отсутствующие строки (код 1, если есть); затем\n"
     "                                          предупреждения: размеры створки без артикула элемента,\n"
     "                                          размеры с двумя артикулами, элементы без комплектов\n"
     "                                          (с --strict предупреждения тоже дают код 1)\n"
     "kvf catalog diff СТАРЫЙ НОВЫЙ [--csv]        что новый каталог добавил, удалил и изменил (поле: было -> стало)\n"
     "kvf catalog impact НОВЫЙ [--config ИМЯ | --orders ПАПКА] [--json]\n"
     "                                          заказы реестра (или папки) пересчитаны в памяти по новому\n"
     "                                          каталогу: изменившиеся строки и цены, позиции, которые не\n"
     "                                          рассчитываются, итог по валютам; ничего не записывается\n"
     "\n"
     "Каталог без артикулов (Catalog.csv или Catalog.DB без строк) не строится и не заменяет прежний.\n"},
    {"explain",
     "kvf explain ЗАПРОС.json [--position N] [--sash 1|2] [--catalog ПАПКА | --config ИМЯ] [--json]\n"
     "\n"
     "Для позиции N запроса (по умолчанию 1) и ее створки: что предлагает каждый список комплектов\n"
     "окна \"Фурнитура\" и каких комплектов системы в нем нет, с причиной словами (\"только для\n"
     "штульповых створок\", \"сторона 1: длина 350 мм, у комплекта от 430 мм\"); для каждого элемента\n"
     "выбранных комплектов - подобранный артикул и остальные артикулы элемента с условиями, которым они\n"
     "не отвечают. Код 1, если позиция не рассчитывается (сообщение и причина выводятся).\n"},
    {"calc",
     "kvf calc ЗАПРОС.json [--catalog ПАПКА | --config ИМЯ] [--debug] [--out ФАЙЛ.kfo370 [--force]]\n"
     "         [--sketch-dir ПАПКА] [--unchecked]\n"
     "kvf calc ЗАПРОС.json --save [--config ИМЯ]   рассчитать и сохранить, как новое окно заказа:\n"
     "         файл по номеру заказа в папке заказов конфигурации, номер проверяется по реестру,\n"
     "         заказ регистрируется (настройка AutoReg); в JSON добавляется \"savedFile\"\n"
     "\n"
     "Выбор фурнитуры проверяется, как его ограничил бы диалог \"Фурнитура\": система, профиль, цвет,\n"
     "параметры и комплекты должны быть в списках, которые диалог предложил бы для этой позиции и\n"
     "створки (иначе — сообщение с допустимыми значениями); пропущенные свойства комплектов получают\n"
     "значения по умолчанию. --unchecked передает выбор механизму как есть (для проверки каталога).\n"
     "\n"
     "Запрос (подробно — docs/calc-request.md, примеры — data/requests/):\n"
     "{\n"
     "  \"order\": { \"FOrderNo\": \"А-1\", \"FCustomer\": \"...\", \"FCurrencyID\": 1 },\n"
     "  \"positions\": [ {\n"
     "    \"FPosNo\": \"001\", \"FName\": \"Окно\", \"FNumber\": 1, \"FObjectType\": 0,   (0 окно, 1 дверь)\n"
     "    \"outline\": { \"figure\": 0, \"B\": 700, \"H\": 1400, \"X\": 0, \"Y\": 0, \"R\": 0, \"dornType\": 201 },\n"
     "    \"fittings\": {\n"
     "      \"FFurnSys\": \"1200\", \"FProfSys\": \"P70\", \"FFurnColor\": \"WH\",\n"
     "      \"FFalzType\": 101, \"FStulpType\": 301, \"FFlugelType\": 401, \"FProfWidth\": 70, \"FProfThickness\": 70,\n"
     "      \"sash1\": { \"FComplect\": \"DK-L\", \"FHandle\": \"HW-STD\", \"FDornType\": 201, \"FProperties\": [\"0=21\"] },\n"
     "      \"sash2\": { ... только для figure 1 и 2 } } } ] }\n"
     "\n"
     "Фигуры (мм): 0 прямоугольник B x H; 1 и 2 две створки со штульпом шириной X и Y (X + Y = B;\n"
     "1 — главная створка справа, 2 — слева); 3 и 4 трапеция, X — высота низкой стороны (слева или\n"
     "справа); 5 и 6 прямоугольный треугольник; 7 арка, R — радиус, X — высота хорды.\n"
     "Неизвестный член, значение не того типа или вне диапазона — ошибка с указанием места, код 1.\n"
     "Позиция, которая не рассчиталась, остается без фурнитуры, ее сообщение — в члене \"error\".\n"},
    {"order",
     "kvf order dump ФАЙЛ [--no-convert]           заказ в JSON\n"
     "kvf order from-json JSON ФАЙЛ [--force]       и обратно (dump, затем from-json дает те же байты)\n"
     "kvf order recalc ФАЙЛ [--catalog ПАПКА | --config ИМЯ] [--debug] [--write]\n"
     "kvf order reprice ФАЙЛ [--catalog ПАПКА | --config ИМЯ] [--write]\n"
     "kvf order resize ФАЙЛ ПОЗИЦИЯ [--B N] [--H N] [--X N] [--Y N] [--R N] [--write] [--catalog ПАПКА | --config ИМЯ]\n"
     "kvf order materials ФАЙЛ [--catalog ПАПКА | --config ИМЯ] [--csv | --json]\n"
     "\n"
     "resize меняет размеры позиции, как \"Размеры...\" окна заказа: B, H, X, Y, R в мм (X и Y\n"
     "двухстворчатой фигуры следуют за B, если не заданы), фигура и выбор фурнитуры те же,\n"
     "фурнитура пересчитывается; отказ движка оставляет позицию как была (код 1).\n"
     "\n"
     "Файл старой версии конвертируется при чтении (--no-convert отказывается); файл новой версии,\n"
     "поврежденный или чужой файл не читается, и ничто не записывается поверх него (код 1).\n"},
    {"selection",
     "kvf selection dump ФАЙЛ\n"
     "kvf selection from-json JSON ФАЙЛ [--force]\n"
     "kvf selection materials ФАЙЛ [--orders ПАПКА] [--catalog ПАПКА | --config ИМЯ] [--csv | --json]\n"
     "kvf selection refresh ФАЙЛ [--orders ПАПКА] [--update-included] [--write]\n"
     "kvf selection add ВЫБОРКА.kfs370 ЗАКАЗ.kfo370... [--number НОМЕР] [--name ТЕКСТ] [--config ИМЯ]\n"
     "         добавить заказы, как окно выборки: позиция, которая уже есть, перезаписывается и\n"
     "         сохраняет включение; нет файла выборки — создается новая\n"
     "\n"
     "Ссылки \"%ИМЯ.kfo370\" позиций выборки считаются от папки заказов: --orders или конфигурации.\n"
     "Заказ, который не найден или не читается, называется, и команда завершается с кодом 1.\n"},
    {"registry",
     "kvf registry list [--sort no|date|customer|object] [--json]   строки реестра (номер, дата, заказчик,\n"
     "                                                              объект, стоимость, файл) через табуляцию\n"
     "kvf registry add ФАЙЛ...            зарегистрировать файлы заказов\n"
     "kvf registry open НОМЕР             путь к файлу заказа\n"
     "kvf registry refresh НОМЕР          обновить строку из файла заказа\n"
     "kvf registry delete НОМЕР... [--keep-files | --move-files]   удалить; файлы — в мусорку\n"
     "                                    (по умолчанию — по настройке MoveToRecycled)\n"
     "kvf registry archive НОМЕР...       удалить из реестра, файлы — в архив\n"
     "kvf registry clear                  очистить реестр, файлы не трогаются\n"
     "kvf registry migrate --to postgresql://ПОЛЬЗОВАТЕЛЬ@СЕРВЕР:ПОРТ/БАЗА\n"
     "                                    перенести реестр и журнал выгрузки из файла в пустую базу\n"
     "                                    PostgreSQL, сверить число строк и переключить конфигурацию\n"
     "                                    на сервер (файл остается копией; второй перенос отклоняется)\n"
     "\n"
     "Все с [--config ИМЯ]. Номер ищется без учета регистра. Перенесенный файл называется в потоке\n"
     "ошибок с новым путем; файл никогда не записывается поверх другого. Код 1, если номера нет\n"
     "в реестре или шаг не удался (остальные выполняются).\n"},
    {"export",
     "kvf export tbm|vorne|xml ДОКУМЕНТ [--firm-id КОД] [--firm-name ИМЯ] [--number N] [--name ТЕКСТ]\n"
     "           [--date дд.мм.гггг] [--orders ТЕКСТ] [--comment ТЕКСТ] [--out ФАЙЛ] [--force]\n"
     "           [--upload | --no-upload] [--config ИМЯ]\n"
     "\n"
     "ДОКУМЕНТ — файл заказа (.kfo370) или выборки (.kfs370). Без параметра берется запомненное\n"
     "значение (номер заявки — следующий), после экспорта значения запоминаются, как в диалоге.\n"
     "Файл — Z<шифр><номер>.txt или .xml в папке экспорта конфигурации; он пишется целиком или не\n"
     "пишется вовсе; существующий файл заменяется только с --force. xml выгружается на FTP по\n"
     "настройке ftpUpload или с --upload (файл N~ переименовывается в N после передачи).\n"
     "Печатается путь записанного файла; код 1, если запись или выгрузка не удались.\n"
     "\n"
     "kvf export log [--json]   журнал экспорта: файлы (время, формат, номер, файл, размер, SHA-256)\n"
     "                          и выгрузки на FTP, новые первыми\n"},
    {"settings",
     "kvf settings list                          все настройки строками РАЗДЕЛ.КЛЮЧ=значение\n"
     "kvf settings get РАЗДЕЛ КЛЮЧ               одно значение\n"
     "kvf settings set РАЗДЕЛ КЛЮЧ ЗНАЧЕНИЕ      записать одно значение\n"
     "\n"
     "Все с [--config ИМЯ] (или --catalog ПАПКА). Разделы файла KVFurniture.ini в папке каталога:\n"
     "Firm, Money, Tax, PriceGroupNames, Defaults, Report, FTP; раздел Registry — настройки\n"
     "пользователя (AlertIfNotFull, AutoReg, AutoOpenReg, MoveToRecycled, AutoLoadCurrency,\n"
     "состояния окон). Имя и пароль FTP задаются и показываются открытым текстом, хранятся в\n"
     "шестнадцатеричном виде. Остальные строки файла не меняются. Логические значения — 1 или 0.\n"
     "Запущенная программа при выходе записывает свои значения поверх: меняйте настройки, когда\n"
     "она закрыта.\n"},
    {"report",
     "kvf report list ДОКУМЕНТ [--all] [--json]       шаблоны группы документа (11 заказ, 12 выборка)\n"
     "kvf report pdf ДОКУМЕНТ --template ИМЯ|ФАЙЛ --out ФАЙЛ.pdf\n"
     "kvf report group ДОКУМЕНТ --out-dir ПАПКА       все отмеченные шаблоны, по PDF на каждый\n"
     "kvf report eval ДОКУМЕНТ ТЕКСТ [--position ПОЗИЦИЯ]\n"
     "kvf report add ИМЯ ФАЙЛ --group 11|12 [--print] [--copies N] [--hidden]\n"
     "                                                 шаблон в список отчетов конфигурации\n"
     "\n"
     "ДОКУМЕНТ — файл заказа (.kfo370) или выборки (.kfs370). pdf печатает документ по шаблону\n"
     "(формат шаблона: docs/report-templates.md, примеры: data/reports) в файл PDF\n"
     "со встроенными шрифтами. eval печатает ТЕКСТ, заменив каждое [выражение] его значением;\n"
     "с --position наборы позиций стоят на этой позиции и ее первой створке. add вносит шаблон\n"
     "(\"%имя.xml\" — в папке отчетов) в Report.db; --hidden — виден только с \"Показать все\".\n"
     "Все с [--config ИМЯ] или --catalog ПАПКА.\n"},
    {"sketch",
     "kvf sketch ЗАКАЗ.kfo370 ПОЗИЦИЯ --png ФАЙЛ.png | --svg ФАЙЛ.svg [--size 800x600]\n"
     "           [--options overall,sides,inner]\n"
     "\n"
     "Эскиз позиции с размерными линиями: overall — общие размеры, sides — длины сторон,\n"
     "inner — размеры створок; none — без размеров.\n"},
};

}  // namespace

// Returns a pointer to a string literal with static storage, valid for the whole run; callers keep
// it as is and never free it.
const char* HelpOverview() { return kOverview; }

// Linear search over the eleven pages. It returns the page text, or nullptr for an unknown name,
// which RunHelp turns into a usage error. For example, "Order" returns nullptr because the
// comparison is case-sensitive.
const char* HelpTopic(const std::string& name) {
  // Comparing std::string with const char* compares the full text, so a prefix such as "reg"
  // matches no page.
  for (const TTopic& t : kTopics)
    if (name == t.name) return t.text;
  // Returns nullptr rather than an empty string, so callers can tell an unknown topic apart from a
  // page.
  return nullptr;
}

// Only args[0] is used: "kvf help order extra" prints the order page and ignores "extra". A page
// returns 0. An unknown topic throws instead, so main's Run maps it to exit 2 and adds its pointer
// to "kvf help".
int RunHelp(const std::vector<std::string>& args) {
  // An empty list is how main asks for the overview, both for no arguments at all and for a bare
  // --help or -h.
  if (args.empty()) {
    std::fputs(kOverview, stdout);
    return 0;
  }
  const char* text = HelpTopic(args[0]);
  // The thrown text names the topic and points to "kvf help" for the topic list; nothing has
  // reached standard output at this point.
  if (!text) throw TUsageError("нет справки по теме " + args[0] + " (kvf help — список тем)");
  // Pages go to standard output like every other result, so they can be piped; only errors go to
  // standard error.
  std::fputs(text, stdout);
  return 0;
}

}  // namespace kvf::cli
