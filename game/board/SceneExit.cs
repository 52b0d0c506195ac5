using System.Collections.Generic;
using FenraEngine;

// An exit that leads out of the level into another scene: every cell of its markers is floor, and it takes walkers
// on the cell of its second marker. Each walker that arrives stands there; once every rescue walker still in play
// has arrived, the exit-target scene loads through the screen fade. Walkers at the exit are not saved and the level
// gets no result. The count is checked on every arrival and on every loss, so the last walker still out falling
// after the others arrived also leads out; the scene is asked for once.
public class SceneExit : MonoBehaviour, IUnit, IEnterable
{
    public const float kFlashRange = 15.0f;

    public List<Transform> markers = new List<Transform>();
    public int arrived;
    public bool leaving;

    /// The exit of the loaded level, told of the level's losses; one a level, and a destroyed one compares to none.
    public static SceneExit current;

    private void Awake()
    {
        useGUILayout = false;
        current = this;
    }

    private void Start()
    {
        foreach (Transform marker in markers)
        {
            if (marker != null)
                FloorTile.SetFloor(Board.KeyOf(marker.position), true);
        }
        if (markers.Count < 2 || markers[1] == null)
        {
            Debug.LogError("Scene exit \"" + gameObject.name + "\" needs at least two markers; it takes no walkers");
            return;
        }
        Vector3 cell = Board.KeyOf(markers[1].position);
        Board.Instance.RegisterUnit((int)cell.x, (int)cell.z, this);
    }

    public int GetKind()
    {
        return UnitKind.SceneExit;
    }

    public void OnEnter(GridMover mover)
    {
        Walker walker = mover as Walker;
        if (walker == null)
            return;
        walker.SetStopped(true);
        LightFlash.Spawn(walker.Position(), new Color(0.0f, 0.0f, 1.0f), kFlashRange);
        arrived += 1;
        CheckAllArrived();
    }

    /// Called by a rescue walker's removal once the loss is counted.
    public static void NoteLoss()
    {
        if (current != null)
            current.CheckAllArrived();
    }

    public void CheckAllArrived()
    {
        LevelDirector director = LevelDirector.Instance;
        if (leaving || arrived < 1 || arrived < director.walkerTotal - director.walkersLost)
            return;
        leaving = true;
        SceneFader.LoadScene(SceneNames.ExitTargetScene, false, false);
    }
}
