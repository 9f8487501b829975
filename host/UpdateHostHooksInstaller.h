// Installs the host's services that the client update reaches through
// UpdateHostHooks: telemetry step reports, the resume query and the game
// core's resource package layer.
#pragma once

void InstallUpdateHostHooks();
