#include <gtest/gtest.h>

#include "generics.h"
