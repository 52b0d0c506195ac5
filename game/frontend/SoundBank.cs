using FenraEngine;

// The game's sound effects, placed in the scenes: 28 single clips, then three sets of which one is picked at random.
// The slot order is the order of the fields.
public class SoundBank : MonoBehaviour
{
    public static SoundBank instance;

    public AudioClip arrowPlaced;
    public AudioClip arrowRemoved;
    /// No arrow is left to place.
    public AudioClip arrowRefused;
    /// A predator acts, a rolling hazard is launched.
    public AudioClip hazardLaunch;
    /// The camera zooms or pans.
    public AudioClip cameraMove;
    public AudioClip goalOpened;
    /// The goal's idle update.
    public AudioClip goalLanded;
    /// A walker enters the goal, a vortex or a teleporter.
    public AudioClip teleportIn;
    public AudioClip nestOpen;
    /// The board's intro animation.
    public AudioClip introSwitch;
    /// A 3D button or a drag button is pressed.
    public AudioClip buttonPress;
    public AudioClip plateTrigger;
    /// A slow walker or an arrow breaker acts.
    public AudioClip walkerSquash;
    /// A slow walker or an arrow breaker falls.
    public AudioClip enemyFall;
    /// A walker leaves the spawner, a vortex or a teleporter.
    public AudioClip teleportOut;
    /// A gate opens, an alarm pad is entered.
    public AudioClip gate;
    public AudioClip floorCrumble;
    /// The clock's warning tick in the last seconds.
    public AudioClip clockTick;
    public AudioClip stopPad;
    /// A star shows on the level-complete panel.
    public AudioClip starReveal;
    /// A snap trap's update.
    public AudioClip trapSnap;
    public AudioClip bonusCollect;
    /// A creature is scared.
    public AudioClip creatureCall;
    /// A bonus pickup acts.
    public AudioClip pickupHold;
    /// A flying creature dives, a plate triggers, a predator vanishes, a snap trap catches.
    public AudioClip trapCatch;
    /// A walker starts to fall.
    public AudioClip walkerFall;
    /// A creature is killed.
    public AudioClip creatureHit;
    /// A bonus chain acts.
    public AudioClip chainComplete;
    /// A walker is saved at the goal.
    public AudioClip[] savedVoices;
    /// A walker is caught or lost.
    public AudioClip[] hazardHits;
    /// A creature breaks a piece.
    public AudioClip[] pieceBreaks;

    private void Awake()
    {
        instance = this;
        useGUILayout = false;
    }
}
