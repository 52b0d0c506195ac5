// The game's tinted transparent look: the texture times the tint, doubled so that a tint of 0.5 keeps the
// texture's colour, blended over the scene. Fades change the tint's alpha.
Shader "Game/Tinted Transparent" {
	Properties {
		_TintColor ("Tint Color", Color) = (0.5,0.5,0.5,0.5)
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Tags { "Queue" = "Transparent" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Blend SrcAlpha OneMinusSrcAlpha
			SetTexture [_MainTex] { constantColor [_TintColor] combine constant * texture DOUBLE }
		}
	}
}
