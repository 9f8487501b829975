-- The version of the game's resources that these scripts belong to; the
-- update server's versions 2 and 3 replace this file.
return 1
