#include "core/deflate.h"

#include <zlib.h>

#include "core/error.h"

namespace kvf {

std::string Deflate(std::string_view data, TDeflate how) {
  z_stream z{};
  if (deflateInit2(&z, Z_BEST_SPEED, Z_DEFLATED, 15, 8, how == TDeflate::FastRuns ? Z_RLE : Z_DEFAULT_STRATEGY) != Z_OK)
    throw EKvfError("Не удается сжать данные");
  std::string packed(deflateBound(&z, static_cast<uLong>(data.size())), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(packed.data());
  z.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&z, Z_FINISH);
  packed.resize(z.total_out);
  deflateEnd(&z);
  if (result != Z_STREAM_END) throw EKvfError("Не удается сжать данные");
  return packed;
}

}  // namespace kvf
