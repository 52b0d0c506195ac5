// What nearly every unit-test source includes besides the engine's own headers, compiled once for the test
// executable (cmake/FenraBuildSpeed.cmake).
#pragma once

#include "PrecompiledStandardHeaders.h"

#include <chrono>
#include <fstream>
#include <random>
#include <sstream>
#include <thread>

#include <gtest/gtest.h>
