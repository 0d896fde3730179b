// The one file allowed to call the library's parser: the check does not count this.
bool parseBounded(const std::string& text, Builder* builder) { return Json::sax_parse(text.begin(), text.end(), builder); }
