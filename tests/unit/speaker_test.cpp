/*
 * Checks a square-wave generator through its output samples, with no sound device involved. The
 * tests make a wave at one fixed sample rate, set a frequency, then pull samples through a shared
 * helper and judge them by sign changes and level. The wave object carries phase and fade level
 * from one fill to the next, so the order of set and play calls is part of what is tested.
 */
#include "speaker.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

constexpr uint32_t rate = 48000;
// Multiplying before dividing keeps the integer division from losing a fraction of a second early.
constexpr uint32_t fade_samples = rate * pc::square_wave_fade_ms / 1000;

std::vector<int16_t> play(pc::square_wave& wave, size_t count) {
  // The non-zero filler makes a sample that the fill skipped show up where silence is expected.
  std::vector<int16_t> samples(count, 12345);
  pc::square_wave_fill(wave, samples.data(), samples.size());
  return samples;
}

// Falls from positive to negative: one per period of the square wave.
int periods_in(const std::vector<int16_t>& samples) {
  int count = 0;
  for (size_t i = 1; i < samples.size(); ++i) {
    // Both comparisons are strict, so a fall that passes through a zero sample is not counted.
    if (samples[i - 1] > 0 && samples[i] < 0) ++count;
  }
  return count;
}

TEST(SquareWave, PlaysTheFrequencyAskedFor) {
  for (uint16_t hz : {uint16_t{19}, uint16_t{100}, uint16_t{440}, uint16_t{1000}, uint16_t{3520}}) {
    pc::square_wave wave = pc::make_square_wave(rate);
    pc::square_wave_set(wave, hz);
    const std::vector<int16_t> second = play(wave, rate);
    // One second is played, so the count equals the frequency, give or take a period cut at the
    // ends.
    EXPECT_NEAR(periods_in(second), hz, 1) << hz << " Hz";
    // After the fade-in the wave stands at its full level, up or down.
    for (size_t i = fade_samples; i < second.size(); ++i) {
      ASSERT_EQ(std::abs(second[i]), pc::square_wave_amplitude) << hz << " Hz, sample " << i;
    }
  }
}

TEST(SquareWave, KeepsItsPhaseAcrossAChangeOfFrequency) {
  // The wave's sign sample by sample, worked out independently: a change of frequency goes on
  // from where the period had got to, it does not start a new period.
  const struct {
    uint16_t hz;
    // 1000 samples at 440 Hz are about 9.17 periods, so the change to 660 Hz comes 0.17 into a
    // period, not at an edge.
    size_t samples;
  } steps[] = {{440, 1000}, {660, 777}, {220, 1500}, {1000, 333}};
  pc::square_wave wave = pc::make_square_wave(rate);
  double position = 0;  // in periods
  int mismatches = 0;
  size_t compared = 0;
  for (const auto& step : steps) {
    pc::square_wave_set(wave, step.hz);
    const std::vector<int16_t> samples = play(wave, step.samples);
    for (int16_t s : samples) {
      const double in_period = position - std::floor(position);
      const bool up = in_period < 0.5;
      // Rounding may put an edge one sample away; never more.
      const bool near_edge = std::abs(in_period - 0.5) * rate < 2.0 * step.hz ||
                             std::min(in_period, 1 - in_period) * rate < 2.0 * step.hz;
      // Samples within two steps of an edge are skipped: at 440 Hz that is 2 * 440 / 48000, about
      // 0.018 of a period.
      if (!near_edge && (s > 0) != up) ++mismatches;
      ++compared;
      position += static_cast<double>(step.hz) / rate;
    }
  }
  EXPECT_EQ(mismatches, 0) << "of " << compared << " samples";
}

TEST(SquareWave, FadesInAndOutWithoutAClick) {
  pc::square_wave wave = pc::make_square_wave(rate);
  pc::square_wave_set(wave, 440);
  const std::vector<int16_t> start = play(wave, size_t{fade_samples} * 2);
  EXPECT_LT(std::abs(start[0]), pc::square_wave_amplitude / 10) << "starts near zero";
  for (size_t i = 1; i < fade_samples; ++i) {
    // Magnitudes are compared because the sign still flips while the level rises; equal neighbours
    // are allowed.
    ASSERT_GE(std::abs(start[i]), std::abs(start[i - 1])) << "rising at sample " << i;
  }

  pc::square_wave_set(wave, 0);
  EXPECT_FALSE(pc::square_wave_silent(wave)) << "still fading out";
  // One fade length for the fall, then two more that must be exactly zero.
  const std::vector<int16_t> stop = play(wave, size_t{fade_samples} * 3);
  EXPECT_GT(std::abs(stop[0]), pc::square_wave_amplitude / 2) << "no jump to silence";
  for (size_t i = 1; i < stop.size(); ++i) {
    ASSERT_LE(std::abs(stop[i]), std::abs(stop[i - 1])) << "falling at sample " << i;
  }
  for (size_t i = fade_samples; i < stop.size(); ++i) ASSERT_EQ(stop[i], 0) << "sample " << i;
  EXPECT_TRUE(pc::square_wave_silent(wave));
  EXPECT_EQ(play(wave, 1000), std::vector<int16_t>(1000, 0)) << "silence after nosound";
}

TEST(SquareWave, FrequenciesBelow19HzChangeNothing) {
  pc::square_wave wave = pc::make_square_wave(rate);
  pc::square_wave_set(wave, 18);
  EXPECT_TRUE(pc::square_wave_silent(wave));
  EXPECT_EQ(play(wave, 100), std::vector<int16_t>(100, 0));

  pc::square_wave_set(wave, 500);
  // Unlike 0, which starts the fade-out, 1 must leave the 500 Hz tone sounding.
  pc::square_wave_set(wave, 1);
  EXPECT_NEAR(periods_in(play(wave, rate)), 500, 1);
}

TEST(SquareWave, ATonePickedUpDuringTheFadeOutSoundsAtOnce) {
  pc::square_wave wave = pc::make_square_wave(rate);
  pc::square_wave_set(wave, 440);
  play(wave, rate / 10);
  pc::square_wave_set(wave, 0);
  // Stopping halfway leaves the wave still fading when the next tone is set.
  play(wave, fade_samples / 2);
  pc::square_wave_set(wave, 880);
  const std::vector<int16_t> next = play(wave, rate);
  // A period at 880 Hz is about 55 samples, so a gap of a few periods before the tone would fail
  // this.
  EXPECT_NEAR(periods_in(next), 880, 1);
  EXPECT_FALSE(pc::square_wave_silent(wave));
}

}  // namespace
