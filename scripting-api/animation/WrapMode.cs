namespace FenraEngine
{
    // How clips, states and curves continue past their end. Curves know three ways: Loop, PingPong, and clamping for
    // every other value (which reads back as ClampForever).
    public enum WrapMode
    {
        Default = 0,
        Once = 1,
        Loop = 2,
        PingPong = 4,
        ClampForever = 8,
    }
}
