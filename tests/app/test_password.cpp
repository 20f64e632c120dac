#include <gtest/gtest.h>

#include "app/password.h"

using app::PasswordCheck;

TEST(Password, HashesAreSaltedAndVerified) {
  const QString h1 = app::hashPassword("1111");
  const QString h2 = app::hashPassword("1111");
  EXPECT_NE(h1, h2);
  EXPECT_FALSE(h1.contains("1111"));
  EXPECT_LE(h1.size(), 128);  // fits CASHIER.PSW
  EXPECT_EQ(app::checkPassword(h1, " 1111 "), PasswordCheck::Right);
  EXPECT_EQ(app::checkPassword(h1, "1112"), PasswordCheck::Wrong);
  EXPECT_EQ(app::checkPassword(h1, ""), PasswordCheck::Wrong);
}

TEST(Password, ClearTextIsAcceptedOnceForUpgrade) {
  EXPECT_EQ(app::checkPassword("2222 ", "2222"), PasswordCheck::RightUpgrade);
  EXPECT_EQ(app::checkPassword("2222", "2223"), PasswordCheck::Wrong);
}
