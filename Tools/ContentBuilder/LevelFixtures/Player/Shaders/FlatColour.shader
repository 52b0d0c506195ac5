// One colour, unlit, so that a pixel of a piece shows exactly the piece's colour.
Shader "Test/Flat Colour" {
	Properties {
		_Color ("Color", Color) = (1,1,1,1)
		_MainTex ("Texture", 2D) = "white" {}
	}
	SubShader {
		Pass {
			Lighting Off
			SetTexture [_MainTex] { constantColor [_Color] combine constant }
		}
	}
}
