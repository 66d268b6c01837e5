// Renders the stored entries as the game's online table and as the public page.
#include "server/hiscore_table.h"

#include "runtime/files/cipher_core.h"
#include "server/hiscore_validation.h"

namespace hiscore {

// Entries are written in the order given, with no count limit here; an empty vector yields only
// "eof\r\n". The id stays plain decimal, while the name and the score's decimal text are each
// encrypted to hex.
std::string FormatOnlineTable(const std::vector<Entry>& entries) {
  std::string table;
  for (const Entry& entry : entries) {
    table += std::to_string(entry.id);
    table += "\r\n";
    table += kvn::EncryptToHex(OnlineCipher(), entry.name);
    table += "\r\n";
    table += kvn::EncryptToHex(OnlineCipher(), std::to_string(entry.score));
    table += "\r\n";
  }
  table += "eof\r\n";
  return table;
}

// The reserve is only a lower bound. Each of the five characters special in HTML text or quoted
// attributes becomes an entity, and every other byte, non-ASCII included, is copied unchanged.
std::string EscapeHtml(const std::string& text) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char c : text) {
    switch (c) {
      case '&': escaped += "&amp;"; break;
      case '<': escaped += "&lt;"; break;
      case '>': escaped += "&gt;"; break;
      case '"': escaped += "&quot;"; break;
      case '\'': escaped += "&#39;"; break;
      default: escaped += c;
    }
  }
  return escaped;
}

std::string FormatPage(const std::vector<Entry>& entries) {
  std::string page =
      "<!DOCTYPE html>\n"
      "<html lang=\"en\">\n"
      "<head>\n"
      "<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Zorvik hiscores</title>\n"
      "<style>\n"
      "body{font-family:system-ui,sans-serif;margin:0 auto;padding:1rem;max-width:32rem;"
      "background:#10141c;color:#e8ecf2}\n"
      "h1{font-size:1.5rem;text-align:center}\n"
      "table{width:100%;border-collapse:collapse;font-size:1rem}\n"
      "th,td{padding:.4rem .5rem;border-bottom:1px solid #2a3140}\n"
      "th{text-align:left;color:#9aa6b8}\n"
      "td.rank,td.score,th.score{text-align:right;font-variant-numeric:tabular-nums}\n"
      "td.name{word-break:break-all}\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<h1>Zorvik hiscores</h1>\n";
  // An empty list gets a sentence instead of a table with only its header row.
  if (entries.empty()) {
    page += "<p>No scores yet.</p>\n";
  } else {
    page += "<table>\n<tr><th>#</th><th>Name</th><th class=\"score\">Score</th></tr>\n";
    // Rank is the 1-based position in `entries`, so equal scores still get distinct ranks and the
    // ordering is the caller's.
    int rank = 1;
    for (const Entry& entry : entries) {
      // Only the name needs escaping: rank and score are rendered from integers as digits.
      page += "<tr><td class=\"rank\">" + std::to_string(rank++) + "</td><td class=\"name\">" +
              EscapeHtml(entry.name) + "</td><td class=\"score\">" + std::to_string(entry.score) +
              "</td></tr>\n";
    }
    page += "</table>\n";
  }
  page += "</body>\n</html>\n";
  return page;
}

}  // namespace hiscore
