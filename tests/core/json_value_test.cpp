// Designer JSON: the one parser with its nesting limit, and the conversion to values.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "engine/core/JsonValue.h"

using namespace engine;

namespace {

std::string Nested(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

TEST(JsonValue, NestingIsLimitedAtTheDocumentedDepth) {
  Value v = ToValue(ParseJson(Nested(kMaxJsonDepth)));
  int depth = 0;
  for (const Value* at = &v; at && at->isList(); at = at->list().empty() ? nullptr : &at->list()[0]) ++depth;
  EXPECT_EQ(depth, kMaxJsonDepth);
  for (int tooDeep : {kMaxJsonDepth + 1, 30000}) {
    try {
      ParseJson(Nested(tooDeep));
      ADD_FAILURE() << tooDeep << " levels were accepted";
    } catch (const JsonError& e) {
      EXPECT_NE(std::string(e.what()).find("nested deeper than 256 levels"), std::string::npos) << e.what();
    }
  }
  // A document built in code is held to the same limit when converted.
  nlohmann::json built = nlohmann::json::array();
  for (int i = 0; i < kMaxJsonDepth; ++i) built = nlohmann::json::array({built});
  EXPECT_THROW(ToValue(built), JsonError);
}

TEST(JsonValue, ValuesKeepTheirKindAndErrorsSayWhere) {
  struct Case {
    const char* text;
    const char* kind;   // of the value, or "" when the text is refused
    const char* error;  // a part of the error
  } cases[] = {
      {"-5", "whole number", ""},
      {"9223372036854775807", "whole number", ""},
      {"18446744073709551615", "number", ""},  // beyond a 64-bit signed whole number
      {"2.5", "number", ""},
      {"null", "null", ""},
      {R"({"a": [true, "x"]})", "object", ""},
      {"1e999", "", "number overflow"},
      {R"({"objects": [{"name": "A"}, {"position": [0, -1e400]}]})", "", "at objects[1].position[1]: number overflow"},
      {R"({"a": [1, {"b": tru}]})", "", "at a[1].b"},
      {"[1, 2", "", "not valid JSON"},
      {"{} {}", "", "not valid JSON"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    try {
      Value v = ToValue(ParseJson(c.text));
      EXPECT_EQ(v.KindName(), c.kind);
    } catch (const JsonError& e) {
      EXPECT_STREQ(c.kind, "");
      EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
    }
  }
  EXPECT_DOUBLE_EQ(ToValue(ParseJson("18446744073709551615")).number(), 18446744073709551615.0);
  EXPECT_EQ(ToValue(ParseJson("-5")).integer(), -5);
}

}  // namespace
