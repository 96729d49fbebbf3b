// The platform's own Unicode normaliser behind the engine's interface: ICU on
// Linux, NormalizeString on Windows.
#pragma once

#include "engine/normalizer.h"

namespace hankaku {

// The process's normaliser, made on first use; null when the platform has
// none to offer.
const Normalizer* SystemNormalizer();

}  // namespace hankaku
