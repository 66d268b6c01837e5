// Routes of the hiscore server: the table, the write path, the page, its JSON rows and the
// health check; other methods on them 405, other paths 404.
#include "server/http_routes.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <chrono>
#include <functional>

#include "protocol/hiscore_wire.h"

namespace hiscore {
namespace {

using hiscore_wire::kTablePath;
using hiscore_wire::kWritePath;
constexpr std::string_view kTopPath = "/api/top";

HttpResponse Text(int status, std::string body, std::string contentType = "text/plain; charset=utf-8") {
  HttpResponse response;
  response.status = status;
  response.body = std::move(body);
  response.contentType = std::move(contentType);
  return response;
}

bool IsKnownPath(std::string_view path) {
  return path == "/" || path == "/healthz" || path == kTablePath || path == kWritePath || path == kTopPath;
}

bool IsKnownMethod(std::string_view method) {
  constexpr std::array<std::string_view, 9> kMethods = {"GET",     "HEAD",  "POST",    "PUT",  "DELETE",
                                                        "OPTIONS", "TRACE", "CONNECT", "PATCH"};
  for (const std::string_view known : kMethods) {
    if (method == known) return true;
  }
  return false;
}

// The n of "/api/top?n=N" (the page's size when there is none); nullopt when it is no count.
std::optional<int> TopCount(std::string_view query) {
  std::optional<int> count;
  while (!query.empty()) {
    const std::string_view parameter = query.substr(0, query.find('&'));
    query.remove_prefix(std::min(query.size(), parameter.size() + 1));
    if (!parameter.starts_with("n=")) continue;
    if (count) return std::nullopt;
    const std::string_view digits = parameter.substr(2);
    int value = 0;
    const auto [end, failure] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    if (digits.empty() || failure != std::errc() || end != digits.data() + digits.size() || value < 1 ||
        value > kPageTableSize) {
      return std::nullopt;
    }
    count = value;
  }
  return count.value_or(kPageTableSize);
}

std::optional<HttpResponse> Route(const HttpRequest& request, HiscoreService& service, HttpServer& server) {
  const std::size_t question = request.target.find('?');
  const std::string_view path = request.target.substr(0, question);
  const bool writePath = path == kWritePath;
  if (!IsKnownMethod(request.method)) return Text(400, "bad request\n");
  // HEAD on the write path would store a row for a request that asks for nothing but headers.
  if (request.method != "GET" && (request.method != "HEAD" || writePath)) {
    if (!IsKnownPath(path)) return Text(404, "not found\n");
    HttpResponse response = Text(405, "method not allowed\n");
    response.headers.emplace_back("Allow", writePath ? "GET" : "GET, HEAD");
    return response;
  }
  if (path == "/healthz") return Text(200, "ok\n");
  // The raw query: repeated parameters are refused, not folded together.
  const std::string_view query =
      question == std::string_view::npos ? std::string_view() : request.target.substr(question + 1);
  // The views are answered once the database has said that they are current.
  const auto read = [&service, &server, id = request.id](std::function<HttpResponse(const Views&)> respond) {
    service.Read(
        [&server, id, respond = std::move(respond)](const Views& views) { server.Answer(id, respond(views)); });
    return std::nullopt;
  };
  if (path == kTablePath) {
    return read([](const Views& views) { return Text(200, views.onlineTable, "text/plain; charset=us-ascii"); });
  }
  if (path == "/") return read([](const Views& views) { return Text(200, views.page, "text/html; charset=utf-8"); });
  if (path == kTopPath) {
    const std::optional<int> count = TopCount(query);
    if (!count) return Text(400, "n must be a whole number from 1 to " + std::to_string(kPageTableSize) + "\n");
    return read([count = *count](const Views& views) {
      HttpResponse response = Text(200, FormatTopJson(views.best, count), "application/json");
      response.headers.emplace_back("Cache-Control", "no-store");
      return response;
    });
  }
  if (!writePath) return Text(404, "not found\n");

  std::optional<Reply> refused = service.Write(
      query, request.client, std::chrono::steady_clock::now(), request.id,
      [&server, id = request.id](const Reply& reply) { server.Answer(id, Text(reply.status, reply.body)); });
  if (!refused) return std::nullopt;
  HttpResponse response = Text(refused->status, refused->body);
  if (refused->status == 429) response.headers.emplace_back("Retry-After", std::to_string(service.RetryAfterSeconds()));
  return response;
}

}  // namespace

void InstallRoutes(HttpServer& server, HiscoreService& service) {
  server.SetHandler([&service, &server](const HttpRequest& request) { return Route(request, service, server); });
  // A write whose answer did not come in time is answered as one that could not be stored; a
  // row not yet sent to the database is dropped.
  server.SetLateAnswer(Text(HiscoreService::kUnavailable.status, HiscoreService::kUnavailable.body),
                       [&service](std::uint64_t id) { service.Abandon(id); });
}

}  // namespace hiscore
