#include <deque>
#include <random>

#include <gmock/gmock.h>

#include "base/chunk_queue.h"
#include "base/dlist.h"
#include "base/hash_table.h"
#include "base/text.h"
#include "support/files.h"

using namespace wexa;
using namespace std::literals;
using testing::ElementsAre;

namespace {

struct item {
  explicit item(int number) : value(number) {}
  int value;
  dlist_node<item> node{*this};
};

std::vector<int> values(const dlist<item>& list) {
  std::vector<int> all;
  for (const auto& element : list)
    all.push_back(element.value);
  return all;
}

} // namespace

TEST(dlist, elements_move_and_leave_by_themselves) {
  dlist<item> first;
  dlist<item> second;
  std::deque<item> items;
  for (int i = 1; i <= 5; ++i)
    first.append(items.emplace_back(i).node);
  for (auto& element : first)
    if (element.value % 2)
      second.append(element.node);
  items.pop_back();
  EXPECT_THAT(values(first), ElementsAre(2, 4));
  EXPECT_THAT(values(second), ElementsAre(1, 3));
  EXPECT_EQ(second.size(), 2U);
}

TEST(hash_table, replaces_and_erases_within_a_shared_slot) {
  hash_table<string, std::shared_ptr<int>> table(1);
  EXPECT_FALSE(table.find("a"sv) || table.erase("a"sv));
  const auto replaced = std::make_shared<int>(1);
  table.add("a"sv, replaced);
  table.add("a\0"sv, std::make_shared<int>(2));
  table.add("a"sv, std::make_shared<int>(3));
  EXPECT_EQ(replaced.use_count(), 1);
  EXPECT_EQ(**table.find("a"sv), 3);
  table.erase_if([](const auto& value) { return *value == 3; });
  EXPECT_EQ(table.size(), 1U);
  EXPECT_EQ(**table.find("a\0"sv), 2);
}

TEST(hash_table, that_grows_keeps_two_values_a_slot_and_each_value_in_place) {
  hash_table<string, int> fixed(3);
  hash_table<string, int> growing(3, table_growth::with_size);
  std::vector<const int*> places;
  const auto key = [](int number) { return string(std::to_string(number)); };
  for (int number = 0; number < 1000; ++number) {
    fixed.add(key(number), number);
    places.push_back(&growing.add(key(number), number));
  }
  EXPECT_EQ(fixed.slot_count(), 3U);
  EXPECT_LE(growing.size(), 2 * growing.slot_count());

  for (int number = 0; number < 1000; number += 2)
    EXPECT_TRUE(growing.erase(key(number)));
  EXPECT_EQ(growing.size(), 500U);
  for (int number = 0; number < 1000; ++number)
    EXPECT_EQ(growing.find(key(number)), number % 2 ? places[number] : nullptr) << number;
}

TEST(chunk_queue, keeps_order_through_any_mix_of_calls) {
  const auto input = test::random_bytes(20000);
  std::string_view unwritten = input;
  std::string output;
  chunk_queue queue(16, 2);
  for (std::minstd_rand random; output.size() < input.size();) {
    const std::size_t count = random() % 40;
    char buffer[40];
    if (const auto action = random() % 4; action == 0) {
      queue.write(take(unwritten, count));
    } else if (action == 1) {
      const auto room = queue.prepare();
      queue.commit(take(unwritten, std::min(count, room.size())).copy(room.data(), count));
    } else if (action == 2) {
      output.append(buffer, queue.read({buffer, count}));
    } else {
      const auto piece = queue.peek().substr(0, count);
      output += piece;
      queue.skip(piece.size());
    }
    ASSERT_EQ(queue.size(), input.size() - unwritten.size() - output.size());
  }
  EXPECT_EQ(output, input);
}

TEST(chunk_queue, is_full_at_its_limit_and_reuses_its_chunk) {
  chunk_queue queue(4, 1);
  const char* storage = queue.prepare().data();
  queue.write("abc");
  EXPECT_FALSE(queue.is_full());
  queue.write("d");
  EXPECT_TRUE(queue.is_full());
  queue.reset();
  EXPECT_FALSE(queue.is_full());
  EXPECT_EQ(queue.prepare().data(), storage);
}
