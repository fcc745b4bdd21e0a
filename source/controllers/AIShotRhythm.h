// AIShotRhythm.h: how an AI actor's accuracy becomes a rhythm of exact and dispersed shots.
//
// A bot does not scatter every shot by its accuracy; it fires a run of dispersed shots (accuracy 0
// handed on to the weapon, full spread) between exact ones (accuracy 1), so that on average about
// one shot in 1/accuracy is exact. The counter holds how many shots remain until the next exact
// one; a new accuracy rescales the run in progress. The draws come from the global generator, so a
// seeded run repeats its rhythm.
//
// Accuracies come from files ("bot_accuracy") and scripts: values outside [0, 1] (and NaN) are
// taken as the nearest bound, as a value above 1 would otherwise draw from a reversed range and
// leave the counter below one shot. Main thread.
#pragma once

class RndGenMersenne;

class AIShotRhythm {
public:
    // Not started: the first shot with an accuracy above 0 draws the first run.
    static constexpr float kNotStarted = -1.0f;

    // The accuracy the weapon receives for this shot (1 exact, 0 dispersed); updates the run.
    float BeginShot(float accuracy, RndGenMersenne& rnd);
    // After a shot that went off: one shot of the run is used up, and a spent run draws the next.
    void AfterShot(float accuracy, RndGenMersenne& rnd);
    // Back to the state of a fresh controller.
    void Reset()
    {
        counter = kNotStarted;
        last_accuracy = 0.0f;
    }

    // [0, 1]; 0 for NaN.
    static float ClampAccuracy(float accuracy);

    float counter = kNotStarted;
    float last_accuracy = 0.0f;
};
