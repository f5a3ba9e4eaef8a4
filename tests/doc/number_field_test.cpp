/*
 * Feeds texts through parseNumberField and checks the number that comes back, or that none does.
 * The options carry the length one P stands for and a flag for reading the text as a pitch.
 * Accepted and refused texts are kept in two tables.
 */
#include "workspace/doc/number_field.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

using harv::parseNumberField;

TEST(NumberField, AcceptedTexts) {
  struct Case {
    const char* text;
    double value;
    bool pitch;
  };
  // With P at 910, 1.5P+100 is 1365 + 100 = 1465. In the rows with the pitch flag the value is a
  // percentage: 4寸 is 4 in 10, so 40, and 45° gives 100 because its tangent is 1.
  const Case cases[] = {
      {"2850", 2850, false},          {" 1,820 ", 1820, false},       {"1,234,567.5", 1234567.5, false},
      {"３６４０", 3640, false},      {"１，８２０", 1820, false},    {"910+455", 1365, false},
      {"2730−910", 1820, false},      {"3×910", 2730, false},         {"1820÷2", 910, false},
      {"(910+910)*2", 3640, false},   {"（９１０＋９１０）×２", 3640, false}, {"3P", 2730, false},
      {"P", 910, false},              {"1.5P+100", 1465, false},      {"-2P", -1820, false},
      {"2x455", 910, false},          {".5", 0.5, false},             {"4寸", 40, true},
      {"4.5寸", 45, true},            {"3寸5分", 35, true},           {"40%", 40, true},
      {"22.5", 22.5, true},           {"45°", 100, true},             {"45度", 100, true},
      {"４寸", 40, true},
  };
  for (const Case& c : cases) {
    auto v = parseNumberField(c.text, {910, c.pitch});
    ASSERT_TRUE(v.has_value()) << c.text;
    EXPECT_NEAR(*v, c.value, 1e-9) << c.text;
  }
  EXPECT_EQ(parseNumberField("3P", {1000, false}), 3000);
}

TEST(NumberField, RefusedTexts) {
  const char* refused[] = {"",      "abc",   "1,,2",   "12,",   "1+",      "(1+2",   "1/0",   "1/(2-2)",
                           "2.3.4", "4寸",   "40%",    "1e999", "((((((((((((((((((((((((((((((((((1))))))))))))))))))))))))))))))))))",
                           "１a",   "1 2x",  "€5"};
  for (const char* t : refused) EXPECT_FALSE(parseNumberField(t).has_value()) << t;
  EXPECT_FALSE(parseNumberField("90°", {910, true}).has_value());
  EXPECT_FALSE(parseNumberField("5分", {910, true}).has_value());
  // 300 ones make about 1.1e299, which a double can still hold, so this refusal is not a matter of
  // overflow.
  EXPECT_FALSE(parseNumberField(std::string(300, '1')).has_value());
}
