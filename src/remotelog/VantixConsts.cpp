/*
 * Builds the two full log URLs from whichever endpoints are current at the call, so nothing is
 * cached here.
 */
#include "remotelog/VantixConsts.h"

#include "remotelog/VantixEndpoints.h"

namespace remotelog {

std::string VantixConsts::ProductionEndpoint() {
    return VantixEndpoints::Current().Production + std::string(EndpointPath);
}

std::string VantixConsts::DevelopmentEndpoint() {
    return VantixEndpoints::Current().Development + std::string(EndpointPath);
}

}  // namespace remotelog
