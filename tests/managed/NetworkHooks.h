#pragma once
// The native hooks behind FenraEngineTests.NetworkHooks: a network view's state message written and read back
// without a connection, so the scripts' bit stream can be tested in one process.

void RegisterNetworkHooks();
