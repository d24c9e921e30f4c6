#include <gtest/gtest.h>

#include "fallback.h"
