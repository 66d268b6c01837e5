// Included first into every test source of the web build: a WebAssembly process under node cannot
// start the child that a death test runs in, so a check of a program end is skipped there, naming
// why. The statement still compiles, so the web build keeps it correct; a message streamed after the
// check joins the skip's.
#pragma once

#include <gtest/gtest.h>

#if !GTEST_HAS_DEATH_TEST
#define KVN_SKIP_DEATH_TEST(statement) \
  switch (0)                           \
  case 0:                              \
  default:                             \
    if (false) {                       \
      statement;                       \
    } else                             \
      GTEST_SKIP() << "a check of a program end needs a child process, which WebAssembly cannot start: "
#define EXPECT_EXIT(statement, predicate, matcher) KVN_SKIP_DEATH_TEST(statement)
#define ASSERT_EXIT(statement, predicate, matcher) KVN_SKIP_DEATH_TEST(statement)
#define EXPECT_DEATH(statement, matcher) KVN_SKIP_DEATH_TEST(statement)
#define ASSERT_DEATH(statement, matcher) KVN_SKIP_DEATH_TEST(statement)
#endif
