// Writes small "M.K." modules for the replayer's tests.
#pragma once

#include <cstdint>
#include <vector>

struct TestSample {
  int32_t bytes = 0;        // even; the data is a square wave unless data is given
  int32_t finetune = 0;
  int32_t volume = 64;
  int32_t repeatStart = 0;  // bytes
  int32_t repeatLength = 2; // bytes; 2 means no loop
  std::vector<int8_t> data;
};

struct TestCell {
  int32_t period = 0;
  int32_t sample = 0;
  int32_t effect = 0;
  int32_t parameter = 0;
};

struct TestModule {
  TestSample samples[31];
  int32_t songLength = 1;
  uint8_t orders[128] = {};
  uint8_t restart = 0;  // the byte after the song length
  // patterns[p][row][channel]
  std::vector<std::vector<std::vector<TestCell>>> patterns;

  TestModule();
  // Adds an empty pattern and returns its number.
  int32_t AddPattern();
  TestCell& Cell(int32_t pattern, int32_t row, int32_t channel);
};

std::vector<uint8_t> WriteModule(const TestModule& module);
