using FenraEngine;

// The four walking directions on a board: 0 towards -Z, 1 towards -X, 2 towards +Z, 3 towards +X; adding one
// turns right.
public static class BoardDirection
{
    public const int MinusZ = 0;
    public const int MinusX = 1;
    public const int PlusZ = 2;
    public const int PlusX = 3;

    public static int TurnRight(int direction)
    {
        return (direction + 1) % 4;
    }

    public static int StepX(int direction)
    {
        return direction == MinusX ? -1 : direction == PlusX ? 1 : 0;
    }

    public static int StepZ(int direction)
    {
        return direction == MinusZ ? -1 : direction == PlusZ ? 1 : 0;
    }

    public static Vector3 Step(int direction)
    {
        return new Vector3(StepX(direction), 0, StepZ(direction));
    }

    // The yaw of something facing the direction, in degrees.
    public static float Yaw(int direction)
    {
        switch (direction)
        {
            case MinusZ:
                return 180;
            case MinusX:
                return 270;
            case PlusZ:
                return 0;
            default:
                return 90;
        }
    }

    // The direction a rounded yaw faces; any other yaw faces +X.
    public static int FromYaw(float yaw)
    {
        int degrees = ((Mathf.RoundToInt(yaw) % 360) + 360) % 360;
        switch (degrees)
        {
            case 180:
                return MinusZ;
            case 270:
                return MinusX;
            case 0:
                return PlusZ;
            default:
                return PlusX;
        }
    }
}
