// Micro-benchmarks of the engine's per-item work: converting a name (today's
// conversion, and the conversions of --kana and --nfc), and filling one
// folder's list the way the scan does (Find, then Append), and writing one
// folder's batch to a journal.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "engine/arena.h"
#include "engine/convert_name.h"
#include "engine/entry_list.h"
#include "engine/journal_writer.h"
#include "engine/list_filler.h"
#include "engine/name_conversion.h"
#include "platform/system_normalizer.h"
#include "tests/memory_journal.h"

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

// The same typical names, which hold nothing to compose or join, then names
// that do: half-width kana, a Mac's decomposed kana, a combining accent.
const std::u16string kTypicalNames[] = {u"ＲＥＰＯＲＴ２０２４＿議事録（１）．ｔｘｔ",
                                        u"report_2024_final.xlsx",
                                        u"写真　ＩＭＧ＿０００１．ｊｐｇ", u"見積書～確認済￥100"};
const std::u16string kNamesToWork[] = {u"ﾌｧｲﾙ ﾘｽﾄ.xlsx", u"か\u3099いと\u3099.txt",
                                       u"Cafe\u0301 menu.pdf", u"ＲＥＰＯＲＴ\u3000ﾃﾞｰﾀ.csv"};

// range(0): 0 for no extra step, 1 for --kana, 2 for --nfc, 3 for both;
// range(1): 0 for the typical names, 1 for the names to work on.
void BM_NameConversion(benchmark::State& state) {
  const NameConversion conversion(
      {state.range(0) & 2 ? SystemNormalizer() : nullptr, (state.range(0) & 1) != 0});
  const auto& names = state.range(1) == 0 ? kTypicalNames : kNamesToWork;
  std::u16string out;
  for (auto _ : state) {
    for (const std::u16string& name : names)
      benchmark::DoNotOptimize(conversion.Convert(name, out));
  }
  state.SetItemsProcessed(state.iterations() * std::size(names));
}
BENCHMARK(BM_NameConversion)->ArgsProduct({{0, 1, 2, 3}, {0, 1}});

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
    ListFiller filler;
    filler.Start(list, arena);
    filler.Reserve(names.size());
    for (const std::u16string_view name : names) {
      if (filler.Find(name) == nullptr) filler.Add(name, /*is_folder=*/false);
    }
    filler.Finish();
    benchmark::DoNotOptimize(list.count);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_FillFolder)->Arg(1'000)->Arg(100'000);

// One folder's batch of `range(0)` renames of typical names, as a run
// records it before the folder's renames.
void BM_JournalBatch(benchmark::State& state) {
  std::vector<std::u16string> old_names, new_names;
  for (int i = 0; i < state.range(0); ++i) {
    old_names.push_back(kTypicalNames[i % std::size(kTypicalNames)] + u"＃" +
                        std::u16string(1, static_cast<char16_t>(u'０' + i % 10)));
    new_names.emplace_back();
    ConvertName(old_names.back(), new_names.back());
  }
  std::vector<PlannedRename> batch;
  for (size_t i = 0; i < old_names.size(); ++i) batch.push_back({old_names[i], new_names[i]});
  std::string bytes;  // as the page cache would keep them
  MemoryJournalFile file(bytes);
  JournalWriter writer(file, u"/run", PathSyntax{u'/', 4096, false});
  JournalLane lane;
  // Sibling folders one after another, as a thread mostly meets them.
  const std::u16string folders[] = {u"/run/ｆｏｌｄｅｒ/２０２６/ａ",
                                    u"/run/ｆｏｌｄｅｒ/２０２６/ｂ"};
  size_t turn = 0;
  for (auto _ : state) {
    bytes.clear();
    benchmark::DoNotOptimize(writer.Planned(lane, folders[turn++ % 2], batch));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_JournalBatch)->Arg(32)->Arg(25'000);

}  // namespace
}  // namespace hankaku

BENCHMARK_MAIN();
