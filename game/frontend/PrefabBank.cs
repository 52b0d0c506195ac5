using FenraEngine;

// The prefabs other scripts instantiate, placed in the scenes. Awake copies the first thirteen into the statics
// (in field order), which the board and the score popups reach without the bank; the digits, the walker's shadow
// and the catch effect are read through the instance.
public class PrefabBank : MonoBehaviour
{
    public static PrefabBank instance;

    public static GameObject BonusItemPrefab;
    public static GameObject BonusCollectedEffectPrefab;
    public static GameObject PlayerArrowPrefab;
    public static GameObject ArrowPlacedEffectPrefab;
    public static GameObject ArrowRemovedEffectPrefab;
    public static GameObject RollingHazardPrefab;
    public static GameObject ExplosionEffectPrefab;
    public static GameObject LauncherEffectPrefab;
    public static GameObject TrapVanishEffectPrefab;
    public static GameObject PuffEffectPrefab;
    public static GameObject ScorePopupPrefab;
    public static GameObject PredatorPrefab;
    public static GameObject DiveEffectPrefab;

    public GameObject bonusItem;
    public GameObject bonusCollectedEffect;
    public GameObject playerArrow;
    public GameObject arrowPlacedEffect;
    public GameObject arrowRemovedEffect;
    public GameObject rollingHazard;
    public GameObject explosionEffect;
    public GameObject launcherEffect;
    public GameObject trapVanishEffect;
    public GameObject puffEffect;
    public GameObject scorePopup;
    public GameObject predator;
    public GameObject diveEffect;
    /// One per decimal digit, 0 first.
    public GameObject[] digits = new GameObject[10];
    public GameObject walkerShadow;
    public GameObject catchEffect;

    private void Awake()
    {
        instance = this;
        BonusItemPrefab = bonusItem;
        BonusCollectedEffectPrefab = bonusCollectedEffect;
        PlayerArrowPrefab = playerArrow;
        ArrowPlacedEffectPrefab = arrowPlacedEffect;
        ArrowRemovedEffectPrefab = arrowRemovedEffect;
        RollingHazardPrefab = rollingHazard;
        ExplosionEffectPrefab = explosionEffect;
        LauncherEffectPrefab = launcherEffect;
        TrapVanishEffectPrefab = trapVanishEffect;
        PuffEffectPrefab = puffEffect;
        ScorePopupPrefab = scorePopup;
        PredatorPrefab = predator;
        DiveEffectPrefab = diveEffect;
        useGUILayout = false;
    }

    /// The prefab of a digit 0 to 9 of the bank in the scene; null when there is none.
    public static GameObject Digit(int value)
    {
        if (instance == null || instance.digits == null || value < 0 || value >= instance.digits.Length)
            return null;
        return instance.digits[value];
    }
}
