#include "controllers/AIShotRhythm.h"

#include <algorithm>
#include <cmath>

#include "foundation/RndGen.h"

namespace {

// The narrow band around the accuracy from which the length of a run is drawn.
constexpr float kBand = 0.02f;
constexpr float kBandFloor = 0.03f;
// Accuracies this close to 1 make every shot exact.
constexpr float kAlwaysExact = 0.995f;
// Below this count of remaining shots the current one is exact.
constexpr float kExactBelow = 2.0f;
constexpr float kMinCounter = 1.0f;
constexpr float kMaxCounter = 100.0f;

float LowerBound(float accuracy) { return accuracy > kBandFloor ? accuracy - kBand : accuracy; }

}  // namespace

float AIShotRhythm::ClampAccuracy(float accuracy)
{
    if (!(accuracy > 0.0f)) return 0.0f;
    return accuracy > 1.0f ? 1.0f : accuracy;
}

float AIShotRhythm::BeginShot(float accuracy, RndGenMersenne& rnd)
{
    accuracy = ClampAccuracy(accuracy);
    if (accuracy <= 0.0f) return 0.0f;
    if (counter < 0.0f) {
        counter = 1.0f / rnd.FloatRand(LowerBound(accuracy), 1.0f);
    } else if (accuracy > kAlwaysExact) {
        counter = 1.0f;
    } else if (std::fabs(accuracy - last_accuracy) > kBand) {
        counter = std::clamp(counter * last_accuracy / accuracy, kMinCounter, kMaxCounter);
    }
    last_accuracy = accuracy;
    return counter < kExactBelow ? 1.0f : 0.0f;
}

void AIShotRhythm::AfterShot(float accuracy, RndGenMersenne& rnd)
{
    accuracy = ClampAccuracy(accuracy);
    if (accuracy <= 0.0f) return;
    counter -= 1.0f;
    if (counter >= 1.0f) return;
    const float upper = accuracy < 1.0f - kBand ? accuracy + kBand : accuracy;
    counter += 1.0f / rnd.FloatRand(LowerBound(accuracy), upper);
    last_accuracy = accuracy;
}
