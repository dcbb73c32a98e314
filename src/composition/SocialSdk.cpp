/*
 * Keeps one process-wide flag, false at program start; calling `Initialize` again leaves it set
 * and changes nothing.
 */
#include "composition/SocialSdk.h"

namespace composition {
namespace {

bool g_initialized = false;

}  // namespace

bool SocialSdk::IsInitialized() noexcept {
    return g_initialized;
}

void SocialSdk::Initialize() noexcept {
    g_initialized = true;
}

void SocialSdk::ResetInitializationForTests() noexcept {
    g_initialized = false;
}

}  // namespace composition
