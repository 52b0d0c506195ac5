// Text drawn with a font's atlas: the atlas holds each glyph's coverage in its alpha, so the text takes its colour
// from "_Color" and its alpha from the glyph times the colour's alpha. Blended over what is there, both sides of
// the quad, no depth writes: 3D text sits in the transparent queue.
Shader "Fenra/Font" {
	Properties {
		_MainTex ("Font Texture", 2D) = "white" {}
		_Color ("Text Color", Color) = (1,1,1,1)
	}
	SubShader {
		Tags { "Queue" = "Transparent" "IgnoreProjector" = "True" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			Color [_Color]
			SetTexture [_MainTex] { combine primary, texture * primary }
		}
	}
}
