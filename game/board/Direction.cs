using FenraEngine;

// The four walking directions of the board and "none", as the ints every piece and walker stores, with their
// turning arithmetic. A cell's neighbour in direction d is one step along -Z, -X, +Z or +X.
public static class Direction
{
    public const int MinusZ = 0;
    public const int MinusX = 1;
    public const int PlusZ = 2;
    public const int PlusX = 3;
    public const int None = 4;

    public static int Right(int d)
    {
        return (d + 1) % 4;
    }

    public static int Left(int d)
    {
        return (d + 3) % 4;
    }

    public static int Back(int d)
    {
        return (d + 2) % 4;
    }

    public static int StepX(int d)
    {
        return d == MinusX ? -1 : (d == PlusX ? 1 : 0);
    }

    public static int StepZ(int d)
    {
        return d == MinusZ ? -1 : (d == PlusZ ? 1 : 0);
    }

    /// The direction a walker of this rounded yaw faces; `fallback` for a yaw that is not a quarter turn.
    public static int FromWalkerYaw(int yaw, int fallback)
    {
        switch (yaw)
        {
        case 180:
            return MinusZ;
        case 270:
            return MinusX;
        case 0:
            return PlusZ;
        case 90:
            return PlusX;
        default:
            return fallback;
        }
    }

    /// The yaw a walker turns to for the direction: -90 rather than 270, and 0 for none.
    public static float WalkerYaw(int d)
    {
        switch (d)
        {
        case MinusZ:
            return 180.0f;
        case PlusX:
            return 90.0f;
        case MinusX:
            return -90.0f;
        default:
            return 0.0f;
        }
    }

    /// The cell key of the neighbour of (x, z) in direction d.
    public static Vector3 Neighbour(int x, int z, int d)
    {
        return Board.Key(x + StepX(d), z + StepZ(d));
    }
}
