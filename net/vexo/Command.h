// Command: a game command, the body of a game-data protocol: its type as a
// little-endian uint16, then its fields, little-endian. PlayerMove is the
// host's own movement (type 1) and the declared skill movement (116).
#pragma once

#include <cstdint>
#include <vector>

namespace VEXO
{

// Appends little-endian values to a growable byte array.
class LittleEndianWriter
{
public:
    void Rewind() { m_bytes.clear(); }
    template <class T> void Write(T value)
    {
        using U = std::conditional_t<sizeof(T) == 1, std::uint8_t,
                                     std::conditional_t<sizeof(T) == 2, std::uint16_t, std::uint32_t>>;
        static_assert(sizeof(T) <= 4);
        U bits;
        static_assert(sizeof bits == sizeof value);
        __builtin_memcpy(&bits, &value, sizeof bits);
        for (std::size_t i = 0; i < sizeof bits; ++i)
            m_bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
    }
    const std::vector<std::uint8_t>& Bytes() const { return m_bytes; }

private:
    std::vector<std::uint8_t> m_bytes;
};

class Command
{
public:
    explicit Command(std::uint16_t type) : m_type(type) {}
    virtual ~Command() = default;

    virtual void marshal(LittleEndianWriter&) const {}
    virtual bool IsSelfProcessing() const { return false; }
    virtual void Process() {}
    virtual void Log() const {}

    std::uint16_t m_type;
};

class PlayerMove final : public Command
{
public:
    static constexpr std::uint16_t TYPE = 1;
    static constexpr std::uint16_t SKILL_MOVE_TYPE = 116;
    static constexpr std::uint16_t FLAG_MOVING = 0x80;
    static constexpr std::uint16_t FLAG_STANDING = 0x40;
    static constexpr std::uint16_t FLAG_FACE_DIR = 0x0800;

    explicit PlayerMove(std::uint16_t type = TYPE) : Command(type) {}

    // 25 bytes, 27 with the face direction.
    void marshal(LittleEndianWriter& w) const override
    {
        w.Write(x);
        w.Write(y);
        w.Write(z);
        w.Write(timestamp);
        w.Write(flags);
        w.Write(move_dir);
        w.Write(use_time);
        w.Write(speed);
        w.Write(move_stamp);
        if ((flags & FLAG_FACE_DIR) != 0)
            w.Write(face_dir);
    }

    float x = 0, y = 0, z = 0;
    std::int32_t timestamp = 0;
    std::uint16_t flags = 0;
    std::uint16_t move_dir = 0;
    std::uint16_t use_time = 0;
    std::uint16_t speed = 0;
    std::uint8_t move_stamp = 0;
    std::uint16_t face_dir = 0;
};

} // namespace VEXO
