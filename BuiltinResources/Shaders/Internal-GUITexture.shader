// Screen-space GUI textures: the texture times the vertex colour, doubled, so the neutral grey (0.5) leaves it
// as it is. No depth, no culling, blended over what is there.
Shader "Hidden/Internal-GUITexture" {
	Properties {
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Tags { "ForceSupported" = "True" }
		Pass {
			Lighting Off
			Cull Off
			ZWrite Off
			ZTest Always
			Fog { Mode Off }
			Blend SrcAlpha OneMinusSrcAlpha
			BindChannels {
				Bind "vertex", vertex
				Bind "color", color
				Bind "texcoord", texcoord
			}
			SetTexture [_MainTex] { combine primary * texture DOUBLE, primary * texture DOUBLE }
		}
	}
}
