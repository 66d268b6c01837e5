// Renders the stored entries: the game's online table, the public page and its JSON rows.
#include "server/views.h"

#include <algorithm>
#include <cstdio>
#include <ctime>

#include "protocol/hiscore_wire.h"
#include "runtime/files/cipher_core.h"
#include "server/hiscore_validation.h"

namespace hiscore {

// Entries go out in the order given, all of them, since no cut to kOnlineTableSize happens here.
// An empty list gives only the end line.
std::string FormatOnlineTable(const std::vector<Entry>& entries) {
  std::string table;
  for (const Entry& entry : entries) {
    table += std::to_string(entry.id);
    table += hiscore_wire::kLineEnd;
    table += kvn::EncryptToHex(OnlineCipher(), entry.name);
    table += hiscore_wire::kLineEnd;
    // The score is encrypted as its decimal text, the same way the name is.
    table += kvn::EncryptToHex(OnlineCipher(), std::to_string(entry.score));
    table += hiscore_wire::kLineEnd;
  }
  table += hiscore_wire::kTableEnd;
  table += hiscore_wire::kLineEnd;
  return table;
}

// Maps each byte on its own, so an '&' already in the text is escaped once: "Tom & 'Jo'" gives
// "Tom &amp; &#39;Jo&#39;". Both kinds of quote are escaped so the result also fits inside a
// quoted attribute.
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

std::string FormatUtcTime(std::int64_t secondsSince1970) {
  // Zero and negative times give "", which is the form for rows stored without a time; 86400 gives
  // "1970-01-02T00:00:00Z".
  if (secondsSince1970 <= 0) return "";
  const std::time_t time = static_cast<std::time_t>(secondsSince1970);
  std::tm parts{};
  char text[32];
  // gmtime_r fills a local struct rather than a shared one. A strftime result that does not fit
  // the buffer counts as a failure.
  if (!gmtime_r(&time, &parts) || std::strftime(text, sizeof text, "%Y-%m-%dT%H:%M:%SZ", &parts) == 0) return "";
  return text;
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
      "body{font-family:system-ui,sans-serif;margin:0 auto;padding:1rem;max-width:40rem;"
      "background:#10141c;color:#e8ecf2}\n"
      "h1{font-size:1.5rem;text-align:center}\n"
      "table{width:100%;border-collapse:collapse;font-size:1rem}\n"
      "th,td{padding:.4rem .5rem;border-bottom:1px solid #2a3140}\n"
      "th{text-align:left;color:#9aa6b8}\n"
      ".rank,.score{text-align:right;font-variant-numeric:tabular-nums}\n"
      "td.name{word-break:break-all}\n"
      ".date{color:#9aa6b8;white-space:nowrap}\n"
      "@media (max-width:30rem){body{padding:.5rem}table{font-size:.875rem}th,td{padding:.35rem .25rem}}\n"
      "</style>\n"
      "</head>\n"
      "<body>\n"
      "<h1>Zorvik hiscores</h1>\n"
      "<table>\n"
      "<thead><tr><th class=\"rank\">#</th><th>Name</th><th class=\"score\">Score</th><th class=\"date\">Date</th>"
      "</tr></thead>\n"
      "<tbody id=\"rows\">\n";
  // Ranks come from position alone, counting up from 1, so equal scores still get different ranks.
  int rank = 1;
  for (const Entry& entry : entries) {
    // substr(0, 10) keeps the date part "YYYY-MM-DD" and leaves an unknown time empty.
    page += "<tr><td class=\"rank\">" + std::to_string(rank++) + "</td><td class=\"name\">" + EscapeHtml(entry.name) +
            "</td><td class=\"score\">" + std::to_string(entry.score) + "</td><td class=\"date\">" +
            FormatUtcTime(entry.storedAt).substr(0, 10) + "</td></tr>\n";
  }
  page += "</tbody>\n</table>\n";
  // The paragraph is always present so the script can show or hide it as refreshed rows come and
  // go.
  page += entries.empty() ? "<p id=\"empty\">No scores yet.</p>\n" : "<p id=\"empty\" hidden>No scores yet.</p>\n";
  // The rows are rebuilt from the JSON view as text, never as markup, so a name stays a name.
  page +=
      "<script>\n"
      "(function(){\n"
      "var rows=document.getElementById('rows'),empty=document.getElementById('empty');\n"
      "function cell(tr,text,kind){var td=document.createElement('td');td.className=kind;"
      "td.textContent=text;tr.appendChild(td);}\n"
      "function show(data){var list=document.createDocumentFragment();\n"
      "data.entries.forEach(function(e){var tr=document.createElement('tr');cell(tr,e.rank,'rank');"
      "cell(tr,e.name,'name');cell(tr,e.score,'score');cell(tr,e.stored?e.stored.slice(0,10):'','date');"
      "list.appendChild(tr);});\n"
      "rows.replaceChildren(list);empty.hidden=data.entries.length>0;}\n"
      "function refresh(){fetch('api/top?n=" +
      std::to_string(kPageTableSize) +
      "',{cache:'no-store'})"
      ".then(function(r){return r.ok?r.json():null;}).then(function(d){if(d)show(d);}).catch(function(){});}\n"
      "setInterval(refresh,5000);\n"
      "})();\n"
      "</script>\n"
      "</body>\n</html>\n";
  return page;
}

std::string FormatTopJson(const std::vector<Entry>& entries, int count) {
  // Names are ASCII when they pass the write path's checks; anything else (an old database) is
  // still sent as valid JSON, each byte its own code point.
  const auto quoted = [](const std::string& text) {
    std::string out = "\"";
    for (const char c : text) {
      const auto byte = static_cast<unsigned char>(c);
      if (byte < 0x20 || byte >= 0x7f || c == '"' || c == '\\' || c == '<' || c == '>' || c == '&') {
        char escape[8];
        std::snprintf(escape, sizeof escape, "\\u%04x", byte);
        out += escape;
      } else {
        out += c;
      }
    }
    return out + "\"";
  };
  std::string json = "{\"entries\":[";
  // A negative count shows nothing and a count beyond the list shows all of it: count 100 with 7
  // entries gives 7 rows ranked 1 to 7.
  const std::size_t shown = std::min(entries.size(), static_cast<std::size_t>(std::max(0, count)));
  for (std::size_t i = 0; i < shown; ++i) {
    const Entry& entry = entries[i];
    const std::string stored = FormatUtcTime(entry.storedAt);
    // A comma goes before every object except the first.
    json += i ? ",{" : "{";
    json += "\"rank\":" + std::to_string(i + 1) + ",\"name\":" + quoted(entry.name) +
            ",\"score\":" + std::to_string(entry.score) + ",\"stored\":" + (stored.empty() ? "null" : quoted(stored)) +
            "}";
  }
  return json + "]}\n";
}

}  // namespace hiscore
