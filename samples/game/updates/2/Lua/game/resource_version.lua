-- The version of the game's resources that these scripts belong to.
return 2
