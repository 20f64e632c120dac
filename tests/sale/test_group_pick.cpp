// Which seats a group request takes from the free list.
#include <gtest/gtest.h>

#include <vector>

#include "sale/group_sale.h"

namespace {

// One group request against the free list, together with the seats it is expected to take.
struct PickCase {
  const char* name;
  // Every case lists the free seats in ascending order.
  std::vector<int> free;
  int n;
  int start;
  // Left empty when no seat can be taken.
  std::vector<int> picked;
};

TEST(GroupPick, TakesTheFirstRunOrTheLongestOne) {
  // For example, free {5, 6, 7, 10, 11} with n 3 from seat 5 yields the full run {5, 6, 7}.
  const PickCase cases[] = {
      {"the first run of three from the seat", {5, 6, 7, 10, 11}, 3, 5, {5, 6, 7}},
      {"runs of equal length: the earlier one", {2, 3, 5, 6, 9}, 3, 1, {2, 3}},
      {"the last run wins a tie", {2, 3, 5, 6}, 3, 1, {5, 6}},
      {"from the first free seat", {1, 2, 3}, 2, 0, {1, 2}},
      {"one seat: the start seat alone", {1, 4, 5}, 1, 4, {4}},
      {"a longer run later is taken", {1, 3, 4, 5, 8}, 4, 1, {3, 4, 5}},
      {"no free seat from the start on", {1, 2}, 2, 3, {}},
      {"no free seat at all", {}, 2, 0, {}},
  };
  // Each case's name is printed on a mismatch, so a failing row can be told apart.
  for (const PickCase& c : cases)
    EXPECT_EQ(sale::PickGroupSeats(c.free, c.n, c.start), c.picked) << c.name;
}

}  // namespace
