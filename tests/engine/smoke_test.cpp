/*
 * Compares the engine's name constant with its expected text, nothing more.
 */
#include <gtest/gtest.h>

#include "engine/core/Version.h"

TEST(Smoke, EngineNameIsSet) { EXPECT_STREQ(engine::kEngineName, "garupa-engine"); }
