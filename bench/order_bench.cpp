// An order of 1 000 two-sash positions with 40 article lines per sash:
// writing and reading its file, and collecting its materials.
#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <thread>
#include <fmt/format.h>

#include "core/file_io.h"
#include "core/spec_stream.h"
#include "engine/furn_comp.h"
#include "engine/order.h"

namespace {

namespace fs = std::filesystem;

void FillSash(kvf::TkvfFlugel& sash, int position) {
  sash.FComplement = std::make_unique<kvf::TkvfFurnComp>(&sash);
  sash.FComplement->FComplect = "DK-STULP-L";
  for (int i = 0; i < 40; ++i) {
    const std::string article = fmt::format("KV-ART-{:03}", (i * 7 + position) % 120);
    sash.FComplement->Items.push_back({article, i % 5 == 0 ? 650.5f : 0.0f, 1 + i % 3, "", "заметка", i % 4, 0, 0, 0,
                                       "DK-STULP-L"});
    sash.FMatList.push_back({article, static_cast<float>(1 + i % 3), kvf::TMoney::FromUnits(12), 0, {},
                             kvf::TMoney::FromUnits(12), kvf::TMoney::FromUnits(12 * (1 + i % 3))});
  }
}

kvf::TkvfOrder& BigOrder() {
  static kvf::TkvfOrder order;
  if (order.Count() == 0) {
    order.FOrderNo = "BENCH";
    for (int i = 0; i < 1000; ++i) {
      auto p = order.NewPosition();
      p->FPosNo = fmt::format("{:04}", i + 1);
      p->FSashLayout = 0;
      p->FNumber = 1 + i % 4;
      p->BuildOutlines({1400, 1500, 2, 700, 700}, 201);
      FillSash(*p->FFlugel1, i);
      FillSash(*p->FFlugel2, i + 1);
      order.Positions.push_back(std::move(p));
    }
  }
  return order;
}

const fs::path& File() {
  static const fs::path file = fs::temp_directory_path() / "kvf_bench_order.kfo370";
  return file;
}

// Arg 1: each save alone, as a user meets it, with the disk done with the file
// the last one replaced; arg 0: back to back, each also waiting on the release
// of the blocks of the one before.
void LetTheDiskSettle(benchmark::State& state) {
  if (state.range(0) == 0) return;
  state.PauseTiming();
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  state.ResumeTiming();
}

void BM_SaveOrder(benchmark::State& state) {
  kvf::TkvfOrder& order = BigOrder();
  for (auto _ : state) {
    order.SaveToFile(File().string());
    LetTheDiskSettle(state);
  }
  state.counters["bytes"] = static_cast<double>(fs::file_size(File()));
}
BENCHMARK(BM_SaveOrder)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The disk's share of a save: the same bytes, made beforehand, written by the
// same atomic writer a megabyte at a time and made durable. A save cannot be
// faster than this on the machine it runs on.
void BM_WriteOrderBytesOnly(benchmark::State& state) {
  kvf::TSpecStream s;
  BigOrder().SaveToStream(s);
  const std::string_view bytes = s.Bytes();
  constexpr size_t kPiece = 1 << 20;
  for (auto _ : state) {
    kvf::TAtomicFile file(File());
    for (size_t at = 0; at < bytes.size(); at += kPiece) file.Write(bytes.substr(at, kPiece));
    file.Commit();
    LetTheDiskSettle(state);
  }
}
BENCHMARK(BM_WriteOrderBytesOnly)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

// The same order made into the file's bytes in memory: what a save spends
// before the disk.
void BM_EncodeOrder(benchmark::State& state) {
  kvf::TkvfOrder& order = BigOrder();
  kvf::TSpecStream s;
  for (auto _ : state) {
    s.Clear();
    order.SaveToStream(s);
    benchmark::DoNotOptimize(s.Size());
  }
  state.counters["bytes"] = static_cast<double>(s.Size());
}
BENCHMARK(BM_EncodeOrder)->Unit(benchmark::kMillisecond);

void BM_LoadOrder(benchmark::State& state) {
  BigOrder().SaveToFile(File().string());
  for (auto _ : state) {
    kvf::TkvfOrder order;
    if (!order.LoadFromFile(File().string()).Ok() || order.Count() != 1000) {
      state.SkipWithError("the order did not load whole");
      break;
    }
  }
}
BENCHMARK(BM_LoadOrder)->Unit(benchmark::kMillisecond);

void BM_CollectMaterials(benchmark::State& state) {
  kvf::TkvfOrder& order = BigOrder();
  for (auto _ : state) {
    kvf::TkvfMatList list;
    order.CollectMaterials(list);
    benchmark::DoNotOptimize(list.size());
  }
}
BENCHMARK(BM_CollectMaterials)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
