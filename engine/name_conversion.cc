#include "engine/name_conversion.h"

#include <array>
#include <cstdint>

#include "engine/convert_name.h"
#include "engine/kana_table.h"

namespace hankaku {
namespace {

bool IsHalfWidthKana(char16_t unit) {
  return unit >= kFirstHalfWidthKana && unit <= kLastHalfWidthKana;
}

// Replaces each half-width kana and punctuation unit by its full-width form
// and joins sound marks to the kana before them; returns true when anything
// changed.
bool WidenKana(std::u16string& name) {
  size_t out = 0;
  bool changed = false;
  for (const char16_t unit : name) {
    if (!IsHalfWidthKana(unit)) {
      name[out++] = unit;
      continue;
    }
    changed = true;
    if (unit == kHalfWidthVoicedMark || unit == kHalfWidthSemiVoicedMark) {
      // The unit before is already in its final form: a kana that a mark has
      // joined has no further voiced form, so a second mark stays spacing.
      if (out > 0) {
        if (const char16_t joined = JoinedKana(name[out - 1], unit); joined != 0) {
          name[out - 1] = joined;
          continue;
        }
      }
    }
    name[out++] = kFullWidthKana[unit - kFirstHalfWidthKana];
  }
  name.resize(out);
  return changed;
}

// What composition may do to each block of 256 units: nothing to any unit of
// the block, something to some unit, or nothing except to a few units. The
// blocks where it does nothing are the ones below the combining diacritics
// (ASCII, Latin-1 and more), the kana and ideographs, the kept compatibility
// ideographs, and the half-width and full-width forms: what nearly every name
// is made of.
enum class Block : uint8_t { kInert, kMayCompose, kCheckUnit };

constexpr std::array<Block, 256> MakeBlocks() {
  std::array<Block, 256> blocks{};
  for (Block& block : blocks) block = Block::kMayCompose;
  for (int high : {0x00, 0x01, 0x02, 0xF9, 0xFA}) blocks[high] = Block::kInert;
  for (int high = 0x31; high <= 0x9F; ++high) blocks[high] = Block::kInert;
  blocks[0x30] = Block::kCheckUnit;  // CJK punctuation and kana hold combining marks
  blocks[0xFF] = Block::kCheckUnit;  // the specials U+FFF0..U+FFFF go to the normaliser
  return blocks;
}

constexpr std::array<Block, 256> kBlocks = MakeBlocks();

inline bool UnitMayCompose(char16_t unit) {
  switch (kBlocks[unit >> 8]) {
    case Block::kInert:
      return false;
    case Block::kMayCompose:
      return true;
    case Block::kCheckUnit:
      break;
  }
  if (unit >= 0xFF00) return unit >= 0xFFF0;
  return (unit >= 0x302A && unit <= 0x302F) || unit == 0x3099 || unit == 0x309A;
}

bool Compose(const Normalizer& normalizer, std::u16string& name) {
  for (const char16_t unit : name) {
    if (UnitMayCompose(unit)) return normalizer.Compose(name);
  }
  return false;
}

// Which of the optional steps could change `name`, found in one pass, so that
// a name with nothing to compose or widen costs one scan beyond today's
// conversion.
struct Work {
  bool compose = false;
  bool widen = false;
};

Work WorkFor(std::u16string_view name, bool compose, bool widen) {
  Work work;
  for (const char16_t unit : name) {
    work.compose |= compose && UnitMayCompose(unit);
    work.widen |= widen && IsHalfWidthKana(unit);
  }
  return work;
}

}  // namespace

bool MayCompose(char16_t unit) { return UnitMayCompose(unit); }

bool NameConversion::MayChange(std::u16string_view name) const {
  // Widening changes every name with a half-width kana unit in it.
  const Work work = WorkFor(name, steps_.compose != nullptr, steps_.kana);
  return work.compose || work.widen || ConvertNameChanges(name);
}

bool NameConversion::Convert(std::u16string_view name, std::u16string& out) const {
  const Work work = steps_.compose != nullptr || steps_.kana
                        ? WorkFor(name, steps_.compose != nullptr, steps_.kana)
                        : Work{};
  out.assign(name);
  const bool changed = work.compose && steps_.compose->Compose(out);
  // Composition makes no half-width kana, so the scan above holds for them.
  const bool widened = work.widen && WidenKana(out);
  const bool narrowed = ConvertName(out.data());
  // The later steps can leave a base beside a combining mark that it composes
  // with (Ａ and U+0301 become A and U+0301, which is Á), so a name they
  // changed is composed once more: converting the result again changes nothing.
  // What they write never composes with anything else, so a name that held
  // nothing to compose needs no second look.
  if (work.compose && (widened || narrowed)) Compose(*steps_.compose, out);
  return (changed || widened || narrowed) && out != name;
}

}  // namespace hankaku
