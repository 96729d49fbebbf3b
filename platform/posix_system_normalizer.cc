/*
 * Composes UTF-16 text to NFC through ICU, but leaves the CJK compatibility ideographs as they
 * are. One normaliser is built on first use and shared by the whole process. Where ICU fails,
 * whether in making it or in a call, no text is changed.
 */
#include <unicode/normalizer2.h>
#include <unicode/uniset.h>
#include <unicode/unistr.h>

#include <memory>

#include "platform/system_normalizer.h"

namespace hankaku {
namespace {

class IcuNormalizer final : public Normalizer {
 public:
  IcuNormalizer(std::unique_ptr<icu::UnicodeSet> composable,
                std::unique_ptr<icu::FilteredNormalizer2> nfc)
      : composable_(std::move(composable)), nfc_(std::move(nfc)) {}

  bool Compose(std::u16string& text) const override {
    // Aliases `text` without copying it.
    const icu::UnicodeString source(false, text.data(), static_cast<int32_t>(text.size()));
    UErrorCode status = U_ZERO_ERROR;
    // The span is the leading part known to be in NFC already; when it covers the whole text,
    // nothing is composed or allocated. It also stops at a mere "maybe", so the result is compared
    // with the source below. U+304B U+3099 becomes the single U+304C.
    if (nfc_->spanQuickCheckYes(source, status) == source.length() || U_FAILURE(status)) {
      return false;
    }
    icu::UnicodeString composed;
    nfc_->normalize(source, composed, status);
    if (U_FAILURE(status) || composed == source) return false;
    text.assign(composed.getBuffer(), static_cast<size_t>(composed.length()));
    return true;
  }

 private:
  // Declared before nfc_, so it is destroyed after it.
  std::unique_ptr<icu::UnicodeSet> composable_;  // the filter, which nfc_ refers to
  std::unique_ptr<icu::FilteredNormalizer2> nfc_;
};

std::unique_ptr<Normalizer> MakeNormalizer() {
  UErrorCode status = U_ZERO_ERROR;
  const icu::Normalizer2* nfc = icu::Normalizer2::getNFCInstance(status);
  // Everything but the CJK compatibility ideographs, which NFC would replace
  // by their unified forms.
  auto composable = std::make_unique<icu::UnicodeSet>(
      icu::UnicodeString(u"[^\\uF900-\\uFAFF\\U0002F800-\\U0002FA1F]"), status);
  // ICU calls do nothing once the status holds a failure, so this one check covers both calls
  // above, before `nfc` is dereferenced.
  if (U_FAILURE(status)) return nullptr;
  composable->freeze();
  auto filtered = std::make_unique<icu::FilteredNormalizer2>(*nfc, *composable);
  return std::make_unique<IcuNormalizer>(std::move(composable), std::move(filtered));
}

}  // namespace

const Normalizer* SystemNormalizer() {
  static const std::unique_ptr<Normalizer> normalizer = MakeNormalizer();
  return normalizer.get();
}

}  // namespace hankaku
