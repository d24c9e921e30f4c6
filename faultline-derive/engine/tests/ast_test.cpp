#include <gtest/gtest.h>

#include "ast.h"
