// The hiscore server's paths: what each method and path is answered with.
#pragma once

#include "server/hiscore_service.h"
#include "server/http_server.h"

namespace hiscore {

// Sets up `server` to answer from `service`.
void InstallRoutes(HttpServer& server, HiscoreService& service);

}  // namespace hiscore
