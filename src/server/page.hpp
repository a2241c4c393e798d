// The files of the web page, built into the program when it is configured
// with SHOWER_WEB=ON (the table is generated from the page's bundle at build
// time); without it the table is empty.
#pragma once

#include <cstddef>
#include <string_view>

namespace shower::server {

struct PageFile {
  std::string_view path;          // as requested, e.g. "/index.html", "/assets/index.js"
  std::string_view content_type;  // e.g. "text/html; charset=utf-8"
  std::string_view content;
};

// The page's files; page_file_count is 0 when the page is not built in.
extern const PageFile page_files[];
extern const std::size_t page_file_count;

}  // namespace shower::server
