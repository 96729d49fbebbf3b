// Micro-benchmarks of the engine's per-item work: converting a name, and
// filling one folder's list the way the scan does (Find, then Append).
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/convert_name.h"
#include "engine/entry_list.h"

namespace hankaku {
namespace {

void BM_ConvertName(benchmark::State& state) {
  const std::u16string names[] = {u"ＲＥＰＯＲＴ２０２４＿議事録（１）．ｔｘｔ",
                                  u"report_2024_final.xlsx", u"写真　ＩＭＧ＿０００１．ｊｐｇ",
                                  u"見積書～確認済￥100"};
  std::u16string name;
  for (auto _ : state) {
    for (const std::u16string& original : names) {
      name = original;
      benchmark::DoNotOptimize(ConvertName(name.data()));
    }
  }
  state.SetItemsProcessed(state.iterations() * std::size(names));
}
BENCHMARK(BM_ConvertName);

// As the scan fills a folder: the names come from one buffer, and the list
// is told their number first.
void BM_FillFolder(benchmark::State& state) {
  std::u16string buffer;
  std::vector<std::u16string_view> names;
  std::vector<size_t> ends;
  for (int i = 0; i < state.range(0); ++i) {
    buffer += u"議事録＿ＲＥＰＯＲＴ＃";
    for (int n = i; n > 0; n /= 10) buffer.push_back(static_cast<char16_t>(u'０' + n % 10));
    buffer += u"．ｔｘｔ";
    ends.push_back(buffer.size());
  }
  for (size_t i = 0, start = 0; i < ends.size(); start = ends[i++]) {
    names.push_back(std::u16string_view(buffer).substr(start, ends[i] - start));
  }
  for (auto _ : state) {
    Arena arena;
    EntryList list(arena);
    list.Reserve(names.size());
    for (const std::u16string_view name : names) {
      if (list.Find(name) == nullptr) {
        list.Append(arena.New<Entry>(Entry{arena.CopyText(name), nullptr}));
      }
    }
    benchmark::DoNotOptimize(list.count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillFolder)->Arg(1'000)->Arg(100'000);

}  // namespace
}  // namespace hankaku

BENCHMARK_MAIN();
