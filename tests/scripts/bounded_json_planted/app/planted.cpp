// Each line below the first comment is one way to reach the library's unbounded parser; the check must
// name every one of them. Never compiled: tests/scripts run the check on this folder.
// Json::parse(text) in a comment is no call.
void planted(const std::string& text, Builder* builder) {
  const Json a = Json::parse(text);
  const auto b = nlohmann::json::parse(text, nullptr, false);
  const auto c = nlohmann::ordered_json::parse(text.begin(), text.end());
  const auto d = nlohmann::basic_json<nlohmann::ordered_map>::parse(text);
  Json::sax_parse(text, builder);
  const Json e = Json::from_cbor(bytes);
  const Json f = R"({"a":1})"_json;
}
