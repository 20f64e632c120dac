/*
 * Checks password hashing and checking: the same input hashes differently each time, never shows
 * the text and fits in 128 characters, and blanks around the typed password are ignored.
 */
#include <gtest/gtest.h>

#include "shift/password.h"

using shift::PasswordCheck;

TEST(Password, HashesAreSaltedAndVerified) {
  const QString h1 = shift::hashPassword("1111");
  const QString h2 = shift::hashPassword("1111");
  EXPECT_NE(h1, h2);
  EXPECT_FALSE(h1.contains("1111"));
  EXPECT_LE(h1.size(), 128);  // fits CASHIER.PSW
  EXPECT_EQ(shift::checkPassword(h1, " 1111 "), PasswordCheck::Right);
  EXPECT_EQ(shift::checkPassword(h1, "1112"), PasswordCheck::Wrong);
  EXPECT_EQ(shift::checkPassword(h1, ""), PasswordCheck::Wrong);
}

TEST(Password, ClearTextIsAcceptedOnceForUpgrade) {
  // A stored value that is clear text rather than a hash still matches, but reports RightUpgrade
  // instead of Right.
  EXPECT_EQ(shift::checkPassword("2222 ", "2222"), PasswordCheck::RightUpgrade);
  EXPECT_EQ(shift::checkPassword("2222", "2223"), PasswordCheck::Wrong);
}
