#include <gtest/gtest.h>
TEST(Shrink, placeholder) {}
