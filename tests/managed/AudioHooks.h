#pragma once
// The native hooks behind FenraEngineTests.AudioHooks: an audio manager on the kit's loopback output at a chosen
// output rate, rendered only when a test asks, so that scripts' sound can be measured sample by sample.

void RegisterAudioHooks();
