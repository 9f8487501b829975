-- server_config.lua: the game server the sample logs in to. No address: the
-- sample plays offline. Each field may also come from the environment
-- (KT_GAME_SERVER, KT_GAME_PORT, KT_GAME_USER); the password is only ever
-- read from the environment variable named here, never from a file.
return {
    address = os.getenv("KT_GAME_SERVER"),
    port = tonumber(os.getenv("KT_GAME_PORT") or ""),
    user = os.getenv("KT_GAME_USER") or "player-one",
    passwordVariable = "KT_GAME_PASSWORD",
}
