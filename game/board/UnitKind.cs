// The kind number of a board piece, as IUnit.GetKind answers it and walkers list what they react to. 9 and 12 are
// not used; 14 stands only in the rescue walker's reaction list.
public static class UnitKind
{
    public const int FloorTile = 0;
    public const int PlayerArrow = 1;
    public const int TurningArrow = 2;
    public const int DirectionPad = 3;
    public const int AxisBouncer = 4;
    public const int Reverser = 5;
    public const int SnapTrap = 6;
    public const int Vortex = 7;
    public const int Teleporter = 8;
    public const int StopPad = 10;
    public const int PressurePlate = 11;
    public const int HazardLauncher = 13;
    public const int Unplaced = 14;
    public const int Goal = 15;
    public const int BonusPickup = 16;
    public const int Gate = 17;
    public const int BlockTile = 18;
    public const int BoostPad = 19;
    public const int Fence = 20;
    public const int AlarmPad = 21;
    public const int Thief = 22;
    public const int SceneExit = 23;
}
