-- game/input.lua: the globals the host's input controller calls, each of
-- which the sample prints: a first touch's begin (the screen point), a lone
-- finger's or mouse button's horizontal drag (the movement to the left in
-- pixels, the button: 0 a finger, 1 to 3 the mouse buttons, and whether it
-- ended) and a tap on a 3D collider (its scene object). A drag also goes to
-- the module's dragListener when the game sets one.
local Input = {}

function OnClickScreen(position)
    print(string.format("sample game: OnClickScreen(%g, %g)", position.x, position.y))
end

function OnDragScreen(dx, button, ended)
    print(string.format("sample game: OnDragScreen(%g, %d, %s)", dx, button, tostring(ended)))
    if Input.dragListener then
        Input.dragListener(dx, ended)
    end
end

function OnClickCollider(obj)
    print(string.format("sample game: OnClickCollider(%s)", obj.name))
end

return Input
